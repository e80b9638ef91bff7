#pragma once
// STUB: XML access functions of the settings file.
