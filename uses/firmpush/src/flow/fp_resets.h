// The one list of the resets that put firmpush's modules back to their state
// at load, so that one process can run firmpush many times (the tests and
// fuzz targets do). A module that keeps state names its reset in this list;
// the firmpush_resets check fails the build's tests when an object file of
// the library holds writable state and defines none of the listed resets.
#pragma once

struct ModuleReset {
    const char *module;  // the folder and concern of the state
    void (*reset)();
};

// In the order they run; ended by an entry with a null reset.
extern const ModuleReset kModuleResets[];
