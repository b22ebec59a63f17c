// The Equations, Notes and Equation Help frame lives with its editor.
#pragma once

#include "ui/editor/equationframe.h"
