<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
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
    <name>HomePage</name>
    <message>
        <location filename="../pages/HomePage.qml" line="60"/>
        <location filename="../pages/HomePage.qml" line="222"/>
        <location filename="../pages/HomePage.qml" line="244"/>
        <location filename="../pages/HomePage.qml" line="280"/>
        <source>Queues</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="82"/>
        <source>Todo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="109"/>
        <source>Add a new queue.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="127"/>
        <source>To-dos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="190"/>
        <source>Add to-do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="266"/>
        <source>Add a new queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="328"/>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="329"/>
        <source>Add queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="477"/>
        <source>Not saved: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="491"/>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="492"/>
        <source>Retry saving</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="668"/>
        <source>Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="738"/>
        <source>To-do actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="746"/>
        <source>Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="751"/>
        <source>Mark not done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="751"/>
        <source>Mark done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="756"/>
        <location filename="../pages/HomePage.qml" line="792"/>
        <source>Move up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="762"/>
        <location filename="../pages/HomePage.qml" line="798"/>
        <source>Move down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="768"/>
        <location filename="../pages/HomePage.qml" line="804"/>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="781"/>
        <source>Queue actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="787"/>
        <source>Rename</source>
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
        <location filename="../pages/utilities/Queue.qml" line="23"/>
        <source>%1, current queue</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StartFailure</name>
    <message>
        <location filename="../startup/start_failure.cpp" line="36"/>
        <source>The to-do list &quot;%1&quot; is in use by another program. Close that program, then start Todo again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="41"/>
        <source>Todo cannot read or write its to-do list in the folder &quot;%1&quot; (%2). Check that the folder exists and that you may write to it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="47"/>
        <source>The to-do list &quot;%1&quot; is damaged: its contents cannot be read. You can recover what can still be read from it, or start with an empty list (either way the damaged file is kept beside it under a new name), or quit and leave the file as it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="56"/>
        <source>Todo cannot open its to-do list &quot;%1&quot;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="59"/>
        <source>Todo cannot open its to-do list &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/box_damage.cpp" line="54"/>
        <source>The to-do list &quot;%1&quot; is damaged at its very start. Opened as it is, it would show an empty list: none of its %2 could be used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/box_damage.cpp" line="60"/>
        <source>The to-do list &quot;%1&quot; is damaged. Opened as it is, it would lose everything stored after the damage, about %2 of its %3, which may hold your latest changes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/box_damage.cpp" line="66"/>
        <source>&quot;Recover what can be read&quot; starts with everything that can still be read from it, also after the damage. &quot;Open with what is before the damage&quot; starts with what was stored before it. Either way the damaged part is kept in a file beside it. &quot;Quit&quot; leaves the file as it is.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StartupError</name>
    <message>
        <location filename="../startup/StartupError.qml" line="15"/>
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
        <location filename="../widgets/TextInputDialog.qml" line="97"/>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ToDoItem</name>
    <message>
        <location filename="../pages/utilities/ToDoItem.qml" line="63"/>
        <source>Next Todo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/utilities/ToDoItem.qml" line="102"/>
        <source>%1, next to-do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/utilities/ToDoItem.qml" line="155"/>
        <source>Done</source>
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
    <name>todo::MyHomePageState</name>
    <message>
        <location filename="../pages/home.cpp" line="307"/>
        <location filename="../pages/home.cpp" line="355"/>
        <source>Queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="307"/>
        <source>New queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="316"/>
        <source>Add queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="340"/>
        <source>Choose queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="355"/>
        <location filename="../pages/home.cpp" line="364"/>
        <source>Rename queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="380"/>
        <source>This queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="380"/>
        <source>&quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="383"/>
        <source>%1 has no to-dos.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="385"/>
        <source>%1 and its one to-do will be deleted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="387"/>
        <source>%1 and its %2 to-dos will be deleted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="389"/>
        <location filename="../pages/home.cpp" line="396"/>
        <source>Delete queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="398"/>
        <location filename="../pages/home.cpp" line="568"/>
        <source>Deleted &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="467"/>
        <source>Move queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="505"/>
        <source>Todo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="505"/>
        <source>New to-do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="518"/>
        <source>Add to-do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="537"/>
        <source>Sorvi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="537"/>
        <location filename="../pages/home.cpp" line="549"/>
        <source>Edit to-do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="566"/>
        <source>Delete to-do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="597"/>
        <source>Mark not done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="597"/>
        <source>Mark done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="622"/>
        <source>Move to-do</source>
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
        <location filename="../startup/start_failure.cpp" line="124"/>
        <location filename="../startup/start_failure.cpp" line="127"/>
        <source>Recover what can be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="125"/>
        <source>Start with an empty list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="128"/>
        <source>Open with what is before the damage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="130"/>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
