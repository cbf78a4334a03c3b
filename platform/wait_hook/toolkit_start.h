// The window layer spends the first tens of milliseconds of a program loading and connecting
// its toolkit, on one core. A layer that will be asked something first thing may begin that
// work on another core then: it adds its work at load time, the window layer begins every work
// just before it starts the toolkit and ends every work once the toolkit has started, before
// the program's own code runs. So nothing begun here runs beside the program. A process
// without a window (quorvelctl, the helper) never begins any.
#pragma once

struct SToolkitStartWork
{
    void (*Begin)(); // starts the work on a thread of its own; returns at once
    void (*End)();   // waits for it to finish
};

// Adds a work; called while a program loads, before main.
void AddToolkitStartWork(SToolkitStartWork work);

// The window layer's two moments, each called once.
void BeginToolkitStartWork();
void EndToolkitStartWork();
