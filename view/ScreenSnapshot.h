#pragma once
// Takes what the painter needs of the view's screen. The snapshot's texts are the held lines',
// so it is painted under the framework lock hold that took it.

#include "ViewPainter.h"

class CViewDocument;
class CViewHighlight;
class CViewMarks;
class IViewScreen;

TScreenSnapshot TakeScreenSnapshot(const CViewDocument& document, const IViewScreen& screen,
                                   const CViewHighlight& highlights, const CViewMarks& marks);
