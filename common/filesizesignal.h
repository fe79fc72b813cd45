#pragma once

// A write past the limit of file sizes (a full disk for the program) then fails and is
// reported, instead of killing the program with SIGXFSZ and losing the text.
void ignoreFileSizeSignal();

// A write to a connection the other end has cut (a remote gone during a push, a pipe whose
// reader left) then fails with EPIPE and is reported, instead of killing the program with
// SIGPIPE and losing the text.
void ignoreBrokenPipeSignal();
