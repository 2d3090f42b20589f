#pragma once
class QCoreApplication;

// Makes the standard parts of the interface (buttons of the boxes, the file dialog) speak
// Russian, from Qt's own translations. Returns false when they are not installed.
bool installRussianTranslations(QCoreApplication* app);
