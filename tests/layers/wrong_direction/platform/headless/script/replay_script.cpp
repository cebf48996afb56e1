// The script language including the host that reads it.
#include "platform/headless/script/replay_script.h"
#include "platform/headless/headless_host.h"
