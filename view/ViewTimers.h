#pragma once
// The timers of the text view's window, by id: the title's refresh, a drag's scrolling in four
// directions, and the command line's search and live update, started once after creation.

enum EViewTimer {
    eTimerTitle = 2,
    eTimerAutoUp = 3,
    eTimerAutoDown = 4,
    eTimerAutoLeft = 5,
    eTimerAutoRight = 6,
    eTimerStartupSearch = 7,
    eTimerLiveUpdate = 8,
};
