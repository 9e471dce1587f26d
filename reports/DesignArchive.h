#pragma once
#include <QString>

// Password of the archives of report and collection-rule designs: the setting
// DesignArchivePassword of [USER SETTING], with the shipped default.
QString designArchivePassword();
