// The script language including the host that reads it.
#include "platform/session/script/replay_script.h"
#include "platform/hosts/headless/headless_host.h"
