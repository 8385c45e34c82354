<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>ConfirmationBox</name>
    <message>
        <location filename="../pages/utilities/ConfirmationBox.qml" line="53"/>
        <source>Are you sure you want to delete this queue?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/utilities/ConfirmationBox.qml" line="71"/>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/utilities/ConfirmationBox.qml" line="99"/>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HomePage</name>
    <message>
        <location filename="../pages/HomePage.qml" line="50"/>
        <location filename="../pages/HomePage.qml" line="219"/>
        <source>Queues</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="72"/>
        <source>Todo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="99"/>
        <source>Add a new queue.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="168"/>
        <source>Add to-do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="241"/>
        <source>Add a new queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="299"/>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="300"/>
        <source>Add queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="476"/>
        <source>Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="525"/>
        <source>Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="530"/>
        <source>Mark not done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="530"/>
        <source>Mark done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="535"/>
        <location filename="../pages/HomePage.qml" line="568"/>
        <source>Move up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="541"/>
        <location filename="../pages/HomePage.qml" line="574"/>
        <source>Move down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="547"/>
        <location filename="../pages/HomePage.qml" line="580"/>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/HomePage.qml" line="563"/>
        <source>Rename</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MyApp</name>
    <message>
        <location filename="../pages/MyApp.qml" line="13"/>
        <source>Todo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/MyApp.qml" line="14"/>
        <source>Todo — %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Queue</name>
    <message>
        <location filename="../pages/utilities/Queue.qml" line="19"/>
        <source>%1, current queue</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StartFailure</name>
    <message>
        <location filename="../startup/start_failure.cpp" line="30"/>
        <source>The to-do list &quot;%1&quot; is in use by another program. Close that program, then start Todo again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="35"/>
        <source>Todo cannot read or write its to-do list in the folder &quot;%1&quot; (%2). Check that the folder exists and that you may write to it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="41"/>
        <source>The to-do list &quot;%1&quot; is damaged: its contents cannot be read. You can recover what can still be read from it, or start with an empty list (either way the damaged file is kept beside it under a new name), or quit and leave the file as it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="50"/>
        <source>Todo cannot open its to-do list &quot;%1&quot;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="53"/>
        <source>Todo cannot open its to-do list &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StartupError</name>
    <message>
        <location filename="../startup/StartupError.qml" line="14"/>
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
        <location filename="../widgets/TextInputDialog.qml" line="93"/>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ToDoItem</name>
    <message>
        <location filename="../pages/utilities/ToDoItem.qml" line="56"/>
        <source>Next Todo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/utilities/ToDoItem.qml" line="95"/>
        <source>%1, next to-do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/utilities/ToDoItem.qml" line="142"/>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>todo::MyHomePageState</name>
    <message>
        <location filename="../pages/home.cpp" line="184"/>
        <source>Could not save the last change: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="303"/>
        <location filename="../pages/home.cpp" line="351"/>
        <source>Queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="312"/>
        <source>Add queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="336"/>
        <source>Choose queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="360"/>
        <source>Rename queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="382"/>
        <source>Delete queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="384"/>
        <location filename="../pages/home.cpp" line="554"/>
        <source>Deleted &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="453"/>
        <source>Move queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="491"/>
        <source>Todo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="504"/>
        <source>Add to-do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="523"/>
        <source>Sorvi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="535"/>
        <source>Edit to-do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="552"/>
        <source>Delete to-do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="583"/>
        <source>Mark not done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="583"/>
        <source>Mark done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../pages/home.cpp" line="608"/>
        <source>Move to-do</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>todo::StartupChoices</name>
    <message>
        <location filename="../startup/start_failure.cpp" line="86"/>
        <source>Recover what can be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="87"/>
        <source>Start with an empty list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../startup/start_failure.cpp" line="89"/>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
