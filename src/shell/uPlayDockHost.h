// The program's side of the Play pane: the active document's quest (the open
// project's files, main file first, else the document), the open editors, and
// showing a place in them.
#pragma once

#include "player/uPlayHost.h"

class TDocumentQuest;
class TQuestMapDock;

// `map` (may be null) shows the played location and those never reached;
// `quest` is the quest being edited, whose files the pane plays.
TPlayHost ProgramPlayHost(TQuestMapDock* map, TDocumentQuest* quest);
