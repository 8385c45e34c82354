#pragma once

// Where the program keeps its settings (the window's place): under the
// organization name "todo-queues", a conventional folder name in lower case
// without spaces (~/.config/todo-queues on Linux). Earlier versions used
// "Todo Queues"; what they saved is moved over once.

#include <QString>

namespace todo {

inline constexpr const char* kSettingsOrganization = "todo-queues";
inline constexpr const char* kOldSettingsOrganization = "Todo Queues";

// Moves the settings saved under `oldOrganization` to the current
// organization's, unless settings are there already; the old ones are
// removed (their folder too, when it is left empty). Call it once the
// application's organization and name are set.
void moveOldSettings(const QString& oldOrganization = QString::fromLatin1(kOldSettingsOrganization));

}  // namespace todo
