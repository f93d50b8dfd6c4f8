// The shared test folders and file helpers, under the names the updater's tests use.
#pragma once

#include "support/temp_dir.h"

namespace sarvik::update::test {

using sarvik::test::read_file;
using sarvik::test::ScopedWorkingDir;
using sarvik::test::TempDir;
using sarvik::test::write_file;

}  // namespace sarvik::update::test
