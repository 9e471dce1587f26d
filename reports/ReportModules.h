#pragma once

// Registers the report designer and the report viewer behind their menu commands.
void registerReportModules();
