// The renderer core on the layers below it only.
#pragma once
#include "pack/field_readers.h"
#include "services/device.h"
