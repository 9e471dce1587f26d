// Precompiled for every target: the Qt headers nearly every unit pulls in.
#pragma once
#include <QtCore>
#include <QtSql>
