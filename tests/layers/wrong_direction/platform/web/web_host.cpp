// The browser host including the real hosts' kit.
#include "platform/web/web_host.h"
#include "platform/real_host/host_clock.h"
