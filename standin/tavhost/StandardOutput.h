// Standard output as one of a command's outputs: what a script redirects to a file (a dump, the
// palette's answers) is checked as the command's files are, so a full disk is never reported as
// success. A reader that stops reading early (`| head`, a closed pipe on standard error) is a
// normal end.
#ifndef TAVHOST_STANDARD_OUTPUT_H
#define TAVHOST_STANDARD_OUTPUT_H

#include <string>

namespace tavhost {

// Call first in main, before anything is opened or written:
// - standard input, output and error that are closed are opened on /dev/null, so that nothing the
//   command opens later takes their numbers (standard output is then reported as closed, below,
//   once the command writes to it);
// - a reader of any pipe that has gone makes the write fail (EPIPE) instead of ending the process;
// - std::cout goes to standard output through a buffer whose every write is checked. The first
//   failure is kept and later output dropped; a reader gone drops the rest too, but is no failure.
//   On a terminal each line is written when it ends, as the C library does; elsewhere the buffer
//   is written when full and when flushed (std::cout.flush()).
void CheckStandardOutput();

// Flushes std::cout and closes standard output (its final errors show there on some file
// systems). Empty when all of it arrived or its reader left early; else why it did not.
std::string FinishStandardOutput();

// Writes text to standard error, after whatever std::cout and std::cerr hold; true when it arrived or the reader
// left early, else false with the reason in *error.
bool WriteToStandardError(const std::string& text, std::string* error);

}  // namespace tavhost

#endif
