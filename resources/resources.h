#pragma once

// Registers the embedded icons (":/journal.png", ...). The program's code lives in a
// static library, so the linker would otherwise be free to drop them; safe to call often.
void initPluvoResources();
