// The keyboard including the seam it is built under, and the screen beside it.
#include "platform/machine/base/ring_buffer.h"
#include "platform/machine/host.h"
#include "platform/machine/screen/display.h"
