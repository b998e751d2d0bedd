/*
 * Sends one line to syslog, to standard error as "name[pid] line" escaped for a terminal, and to
 * SystemLogSink.
 */
#include "Foundation/NSLog.h"

#include "Foundation/StandardOutput.h"
#include "Foundation/TerminalText.h"

#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <string>

void NSLog(std::string_view line) {
    const std::string text(line);
    // The "%s" format keeps any % in the text from being read as a conversion.
    syslog(LOG_USER | LOG_NOTICE, "%s", text.c_str());
    writeToStandardError(std::string(program_invocation_short_name) + "[" + std::to_string(getpid()) + "] " +
                         escapeForTerminal(line, TerminalLines::Single) + "\n");

    SystemLogSink::deliver(text);
}
