// status and version: summaries that change nothing on the board.
#ifndef TARVIKCTL_SUMMARY_COMMANDS_H
#define TARVIKCTL_SUMMARY_COMMANDS_H

#include "board_session.h"
#include "command_context.h"
#include "report.h"

namespace tarvik::tarvikctl {

/// Every reading whose request changes nothing on the board, in sections.
Report status_report(BoardSession& board);

/// The tool's, the library's and the D2XX library's versions; the last needs WD_Open(), but
/// not a board.
void print_versions(CommandContext& context);

}  // namespace tarvik::tarvikctl

#endif
