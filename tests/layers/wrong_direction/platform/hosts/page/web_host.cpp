// The browser host including the real hosts' kit.
#include "platform/hosts/page/web_host.h"
#include "platform/hosts/real_time/host_clock.h"
