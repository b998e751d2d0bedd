#include "Foundation/NSLog.h"

#include <syslog.h>

void NSLog(std::string_view line) {
    const std::string text(line);
    syslog(LOG_USER | LOG_NOTICE, "%s", text.c_str());

    SystemLogSink::deliver(text);
}

