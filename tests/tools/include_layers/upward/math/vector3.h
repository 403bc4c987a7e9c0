// Maths reaching out to a test's helper.
#pragma once
#include "tests/support/png_file.h"
