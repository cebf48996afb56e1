// The keyboard including the seam it is built under, and the screen beside it.
#include "platform/base/ring_buffer.h"
#include "platform/host.h"
#include "platform/screen/display.h"
