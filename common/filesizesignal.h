#pragma once

// A write past the limit of file sizes (a full disk for the program) then fails and is
// reported, instead of killing the program with SIGXFSZ and losing the text.
void ignoreFileSizeSignal();
