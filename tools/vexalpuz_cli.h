// The puzzle compiler's commands, apart from main so that tests can run them:
//
//   vexalpuz compile SOURCE [-o DIR] [-n N]   writes DIR/vexalN.ix and DIR/vexalN.dat
//   vexalpuz check SOURCE...                  reports what compile would refuse or warn about
//   vexalpuz print DIR N                      prints DIR/vexalN.ix and .dat back as a source
//   vexalpuz print FILE                       the same for the pair FILE (.ix or .dat) belongs to
//
// N defaults to the number that ends the source's file name (vexal7.txt: 7), DIR to the
// current directory. Exit status: 0 done (warnings may have been shown), 1 refused or failed,
// 2 wrong usage.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

int RunVexalpuz(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
