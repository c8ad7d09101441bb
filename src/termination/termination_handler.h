// The last exit handler: tells how the program ended and, for every end but a normal one,
// appends an entry to ERROR.LOG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/counted_text.h"

void TerminationHandler();
// Installs TerminationHandler as the program's exit handler (before anything else).
void InstallTerminationHandler();
// Status 0 writes "Normal Termination" for the caller and the local screen; others write nothing.
void ExitNotice(int status);

// An entry in ERROR.LOG for a failure the run goes on after (a game that could not be saved):
// the log's heading, the date and these lines. A log that cannot be written is passed over.
void LogIncident(const std::vector<std::string>& lines);
