<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>CommandLine</name>
    <message>
        <location filename="../main.cpp" line="91"/>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConfirmationBox</name>
    <message>
        <location filename="../pages/utilities/ConfirmationBox.qml" line="65"/>
        <source>Are you sure you want to delete this queue?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/utilities/ConfirmationBox.qml" line="96"/>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/utilities/ConfirmationBox.qml" line="124"/>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FindBar</name>
    <message>
        <location filename="../pages/utilities/FindBar.qml" line="51"/>
        <source>Find a to-do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/utilities/FindBar.qml" line="63"/>
        <source>Find to-dos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/utilities/FindBar.qml" line="85"/>
        <source>Close find</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HomeCommands</name>
    <message>
        <location filename="../pages/HomeCommands.qml" line="107"/>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="97"/>
        <source>Paste as to-dos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="89"/>
        <source>Add an item</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="90"/>
        <source>Ctrl+N</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="93"/>
        <source>Add several items in a row</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="94"/>
        <source>Shift+Enter in the add dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="103"/>
        <source>Add items from the clipboard, one per line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="104"/>
        <source>Ctrl+V</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="113"/>
        <source>Copy an item&apos;s text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="114"/>
        <source>Ctrl+C</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="120"/>
        <source>Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="126"/>
        <source>Edit an item</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="127"/>
        <source>Enter or F2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="144"/>
        <source>Mark not done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="144"/>
        <source>Mark done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="150"/>
        <source>Check off an item, or undo that</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="151"/>
        <source>Space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="154"/>
        <location filename="../pages/HomeCommands.qml" line="161"/>
        <location filename="../pages/HomeCommands.qml" line="264"/>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="160"/>
        <source>Delete an item</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="165"/>
        <location filename="../pages/HomeCommands.qml" line="274"/>
        <source>Move up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="168"/>
        <source>Close Find to move items</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="173"/>
        <source>Move an item</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="174"/>
        <source>Alt+Up, Alt+Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="177"/>
        <location filename="../pages/HomeCommands.qml" line="284"/>
        <source>Move down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="193"/>
        <source>Move an item to another queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="194"/>
        <source>Ctrl+M, then choose the queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="200"/>
        <source>Find</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="206"/>
        <source>Find an item, in this queue and the others</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="207"/>
        <source>Ctrl+F, then type; Enter goes to the found item, Down to the list and the other queues, Escape closes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="210"/>
        <source>Clear the done items of a queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="211"/>
        <source>F10, then Clear done; in the drawer: the menu key, then Clear done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="214"/>
        <source>Go to another item</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="215"/>
        <source>Up, Down, Home, End, Page Up, Page Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="218"/>
        <source>Open the queues</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="219"/>
        <source>Tab to the menu button, then Space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="226"/>
        <source>Choose a queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="227"/>
        <source>Ctrl+PageUp, Ctrl+PageDown (previous, next); Up, Down and Space or Enter in the drawer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="250"/>
        <source>Add a queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="251"/>
        <source>Ctrl+Shift+N</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="254"/>
        <source>Rename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="260"/>
        <source>Rename a queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="261"/>
        <source>F2 in the drawer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="270"/>
        <source>Delete a queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="271"/>
        <source>Delete in the drawer, then confirm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="280"/>
        <source>Move a queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="281"/>
        <source>Alt+Up, Alt+Down in the drawer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="301"/>
        <source>Undo, redo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="302"/>
        <source>Ctrl+Z; Ctrl+Shift+Z (also Ctrl+Y on Windows)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="321"/>
        <source>Open a row&apos;s menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="322"/>
        <source>the menu key or Shift+F10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="335"/>
        <source>Open the menu of more actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="336"/>
        <source>F10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="339"/>
        <source>Keyboard shortcuts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="344"/>
        <source>See the keyboard shortcuts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="345"/>
        <source>F1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="348"/>
        <source>Close the drawer or a dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="349"/>
        <source>Escape</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="352"/>
        <source>Save a dialog&apos;s text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="353"/>
        <source>Enter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="361"/>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeCommands.qml" line="362"/>
        <source>Ctrl+Q</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HomeMenus</name>
    <message>
        <location filename="../pages/HomeMenus.qml" line="74"/>
        <source>To-do actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeMenus.qml" line="142"/>
        <source>Queue actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeMenus.qml" line="165"/>
        <location filename="../pages/HomeMenus.qml" line="242"/>
        <source>Clear done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeMenus.qml" line="197"/>
        <source>More actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeMenus.qml" line="222"/>
        <source>Undo %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeMenus.qml" line="222"/>
        <source>Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeMenus.qml" line="227"/>
        <source>Redo %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeMenus.qml" line="227"/>
        <source>Redo</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HomeNotices</name>
    <message>
        <location filename="../pages/HomeNotices.qml" line="121"/>
        <source>Undo</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HomeTopBar</name>
    <message>
        <location filename="../pages/HomeTopBar.qml" line="28"/>
        <source>Queues</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeTopBar.qml" line="49"/>
        <source>More actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomeTopBar.qml" line="71"/>
        <source>Todo</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ItemListPane</name>
    <message>
        <location filename="../pages/ItemListPane.qml" line="51"/>
        <source>Add a new queue.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/ItemListPane.qml" line="106"/>
        <source>To-dos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/ItemListPane.qml" line="176"/>
        <source>In other queues</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/ItemListPane.qml" line="197"/>
        <source>%1, in %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/ItemListPane.qml" line="211"/>
        <source>in “%1”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/ItemListPane.qml" line="248"/>
        <source>No to-do here contains “%1”.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/ItemListPane.qml" line="249"/>
        <source>Nothing to do — add a to-do with +</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/ItemListPane.qml" line="266"/>
        <source>Add to-do</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MyApp</name>
    <message>
        <location filename="../pages/MyApp.qml" line="17"/>
        <source>Todo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/MyApp.qml" line="17"/>
        <source>Todo — %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Queue</name>
    <message>
        <location filename="../pages/utilities/Queue.qml" line="27"/>
        <source>%2, current queue, %1 to do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/utilities/Queue.qml" line="28"/>
        <source>%2, %1 to do</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QueueChoiceMenu</name>
    <message>
        <location filename="../widgets/QueueChoiceMenu.qml" line="14"/>
        <source>Move to queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../widgets/QueueChoiceMenu.qml" line="22"/>
        <source>No other queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../widgets/QueueChoiceMenu.qml" line="34"/>
        <source>Queue without a name</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QueueDrawer</name>
    <message>
        <location filename="../pages/QueueDrawer.qml" line="30"/>
        <location filename="../pages/QueueDrawer.qml" line="54"/>
        <location filename="../pages/QueueDrawer.qml" line="90"/>
        <source>Queues</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/QueueDrawer.qml" line="76"/>
        <source>Add a new queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/QueueDrawer.qml" line="134"/>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/QueueDrawer.qml" line="135"/>
        <source>Add queue</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ShortcutsDialog</name>
    <message>
        <location filename="../pages/utilities/ShortcutsDialog.qml" line="18"/>
        <source>Keyboard shortcuts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/utilities/ShortcutsDialog.qml" line="114"/>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/utilities/ShortcutsDialog.qml" line="164"/>
        <source>Licences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/utilities/ShortcutsDialog.qml" line="166"/>
        <source>Opens the licences of Todo and of the libraries it comes with</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/utilities/ShortcutsDialog.qml" line="179"/>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StartFailure</name>
    <message>
        <location filename="../startup/start_failure.cpp" line="38"/>
        <source>Todo cannot open its to-do list &quot;%1&quot;: it is a folder, not a file. Move or rename that folder, then start Todo again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="47"/>
        <source>Todo cannot open its to-do list &quot;%1&quot;: you do not have permission to read and write that file. Give yourself that permission, then start Todo again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="77"/>
        <source>The to-do list &quot;%1&quot; is in use by another program. Close that program, then start Todo again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="84"/>
        <source>Todo cannot read or write its to-do list in the folder &quot;%1&quot; (%2). Check that the folder exists and that you may write to it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="93"/>
        <source>The to-do list &quot;%1&quot; is damaged: its contents cannot be read. You can recover what can still be read from it, or start with an empty list (either way the damaged file is kept beside it under a new name), or quit and leave the file as it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="104"/>
        <source>Todo cannot open its to-do list &quot;%1&quot;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="108"/>
        <source>Todo cannot open its to-do list &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="174"/>
        <source>Nothing could be read from the damaged to-do list, so the list starts empty. Todo gave up searching part of it; the damaged to-do list was kept as &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="180"/>
        <source>Nothing could be read from the damaged to-do list, so the list starts empty. The damaged to-do list was kept as &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="187"/>
        <source>Part of what could be read was recovered: Todo gave up searching the rest of the damaged to-do list, which was kept as &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="193"/>
        <source>What could be read was recovered; the damaged to-do list was kept as &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/box_damage.cpp" line="52"/>
        <source>The to-do list &quot;%1&quot; is damaged at its very start. Opened as it is, it would show an empty list: none of its %2 could be used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/box_damage.cpp" line="58"/>
        <source>The to-do list &quot;%1&quot; is damaged. Opened as it is, it would lose everything stored after the damage, about %2 of its %3, which may hold your latest changes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/box_damage.cpp" line="64"/>
        <source>&quot;Recover what can be read&quot; starts with everything that can still be read from it, also after the damage. &quot;Open with what is before the damage&quot; starts with what was stored before it. Either way the damaged part is kept in a file beside it. &quot;Quit&quot; leaves the file as it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/startup_flow.cpp" line="69"/>
        <source>Recovering what can be read…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/startup_flow.cpp" line="40"/>
        <source>The documents folder of this user cannot be determined.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/startup_flow.cpp" line="99"/>
        <source>The screen could not be built.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/startup_flow.cpp" line="143"/>
        <source>Opened with what is before the damage; the rest was kept in &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/startup_flow.cpp" line="153"/>
        <source>The damaged to-do list &quot;%1&quot; could not be renamed, so nothing was changed. Check that you may write to its folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/startup_flow.cpp" line="162"/>
        <source>The damaged to-do list was kept as &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StartupError</name>
    <message>
        <location filename="../startup/StartupError.qml" line="17"/>
        <source>Todo</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SwipeActionRow</name>
    <message>
        <location filename="../widgets/SwipeActionRow.qml" line="41"/>
        <source>Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../widgets/SwipeActionRow.qml" line="78"/>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TextInputDialog</name>
    <message>
        <location filename="../widgets/TextInputDialog.qml" line="136"/>
        <source>You pasted %1 lines.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../widgets/TextInputDialog.qml" line="146"/>
        <source>Add %1 to-dos, one per line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../widgets/TextInputDialog.qml" line="160"/>
        <source>Keep as one line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../widgets/TextInputDialog.qml" line="212"/>
        <source>Save and add another</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../widgets/TextInputDialog.qml" line="184"/>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ToDoItem</name>
    <message>
        <location filename="../pages/utilities/ToDoItem.qml" line="66"/>
        <source>Next Todo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/utilities/ToDoItem.qml" line="108"/>
        <source>%1, next to-do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/utilities/ToDoItem.qml" line="109"/>
        <source>%1, done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/utilities/ToDoItem.qml" line="162"/>
        <source>Done: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UnsavedBar</name>
    <message>
        <location filename="../pages/UnsavedBar.qml" line="16"/>
        <source>Not saved: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/UnsavedBar.qml" line="56"/>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/UnsavedBar.qml" line="57"/>
        <source>Retry saving</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UnsavedQuitDialog</name>
    <message>
        <location filename="../widgets/UnsavedQuitDialog.qml" line="36"/>
        <location filename="../widgets/UnsavedQuitDialog.qml" line="58"/>
        <source>Quit without saving?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../widgets/UnsavedQuitDialog.qml" line="65"/>
        <source>The last changes could not be saved (%1). If you quit now, they are lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../widgets/UnsavedQuitDialog.qml" line="75"/>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../widgets/UnsavedQuitDialog.qml" line="81"/>
        <source>Quit without saving</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../widgets/UnsavedQuitDialog.qml" line="87"/>
        <source>Stay</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>todo::ItemController</name>
    <message>
        <location filename="../pages/item_controller.cpp" line="63"/>
        <source>Deleted &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/item_controller.cpp" line="120"/>
        <source>Moved &quot;%1&quot; to &quot;%2&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/item_controller.cpp" line="23"/>
        <source>add %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/item_controller.cpp" line="48"/>
        <source>edit %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/item_controller.cpp" line="61"/>
        <source>delete %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/item_controller.cpp" line="79"/>
        <source>uncheck %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/item_controller.cpp" line="79"/>
        <source>check off %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/item_controller.cpp" line="99"/>
        <source>move %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/item_controller.cpp" line="116"/>
        <source>move %1 to %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/item_controller.cpp" line="148"/>
        <source>clear done in %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/item_controller.cpp" line="151"/>
        <source>Cleared one done to-do from &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/item_controller.cpp" line="152"/>
        <source>Cleared %1 done to-dos from &quot;%2&quot;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>todo::MyHomePageState</name>
    <message>
        <location filename="../pages/home.cpp" line="123"/>
        <location filename="../pages/home.cpp" line="133"/>
        <source>Queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="123"/>
        <source>New queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="133"/>
        <source>Rename queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="145"/>
        <source>This queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="145"/>
        <source>&quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="148"/>
        <source>%1 has no to-dos.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="150"/>
        <source>%1 and its one to-do will be deleted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="152"/>
        <source>%1 and its %2 to-dos will be deleted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="154"/>
        <source>Delete queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="168"/>
        <source>Todo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="168"/>
        <source>New to-do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="184"/>
        <source>Sorvi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="184"/>
        <source>Edit to-do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/item_entry.cpp" line="42"/>
        <source>add %1 to-dos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/item_entry.cpp" line="62"/>
        <location filename="../pages/item_entry.cpp" line="89"/>
        <source>add %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/item_entry.cpp" line="85"/>
        <source>The clipboard holds no text to add</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>todo::QueueController</name>
    <message>
        <location filename="../pages/queue_controller.cpp" line="20"/>
        <source>add queue %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/queue_controller.cpp" line="39"/>
        <source>choose queue %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/queue_controller.cpp" line="55"/>
        <source>rename queue %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/queue_controller.cpp" line="66"/>
        <source>delete queue %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/queue_controller.cpp" line="68"/>
        <source>Deleted &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/queue_controller.cpp" line="117"/>
        <source>move queue %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>todo::SaveStatus</name>
    <message>
        <location filename="../pages/save_status.cpp" line="18"/>
        <source>the disk is full</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/save_status.cpp" line="20"/>
        <source>the file may not be written (%1)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>todo::StartupChoices</name>
    <message>
        <location filename="../startup/start_failure.cpp" line="206"/>
        <location filename="../startup/start_failure.cpp" line="209"/>
        <source>Recover what can be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="207"/>
        <source>Start with an empty list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="210"/>
        <source>Open with what is before the damage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="212"/>
        <source>Open the folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="213"/>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
