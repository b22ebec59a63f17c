// One routine measures and draws a reaction, so that the extent reported to the container
// always matches what Draw paints.
#pragma once

#include "engine/quorlin.h"
#include "platform/com/comole.h"
#include "platform/draw/draw.h"

class QuorlinCallback;

// The grey box of a reaction on dc: a bold header line (number, sides), then, indented, the
// equations that the callback's display flags choose (Kf and Kr without a callback). With
// extent, its size in HIMETRIC (margins included); with bounds, the drawing inside them.
void DrawReaction(const quorlin::rxn& reaction, QuorlinCallback* callback, DrawContext& dc, SIZEL* extent,
                  const RECTL* bounds);

// The header line: "1: 2A+B <--> C".
std::string ReactionHeader(const quorlin::rxn& reaction);
