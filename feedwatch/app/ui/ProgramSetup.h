#pragma once

class QCoreApplication;

// The program's name and language, set once the application object exists.
// The program speaks Polish whatever the system's language: Qt's own texts (standard buttons,
// the edit menus of text fields, the browser's menu) come from its Polish translations; regional
// formats stay the system's. No display name is set, since the toolkit would append it to every
// caption. Returns false when Qt's base translation could not be loaded.
bool setUpProgram(QCoreApplication& app);
