// The flowchart windows' command map: the field of qf/ModelWindow that serves each command of
// the Edit and Flowchart menus. The program hands it to the Java bridge, which looks the fields
// up when it starts.
#pragma once

#include <vector>

#include "javabridge/bridge.h"
#include "ui/resource.h"

// ORDER COMMANDS: the menu identifiers of the Edit and Flowchart menus.
inline const std::vector<Java::CommandRow>& FlowchartCommandMap()
{
    static const std::vector<Java::CommandRow> rows = {
        {"cmd_Cut", ID_EDIT_CUT}, {"cmd_Copy", ID_EDIT_COPY},
        {"cmd_Paste", ID_EDIT_PASTE}, {"cmd_Delete", ID_EDIT_CLEAR},
        {"cmd_SelectAll", ID_EDIT_SELECT_ALL}, {"cmd_CopyDiagram", ID_FLOW_COPY_IMAGE},
        {"cmd_IconInfo", ID_FLOW_ICON_INFO}, {"cmd_TextSettings", ID_FLOW_TEXT_SETTINGS},
        {"cmd_FindOriginal", ID_FLOW_FIND_ORIGINAL}, {"cmd_Group", ID_FLOW_GROUP},
        {"cmd_Ungroup", ID_FLOW_UNGROUP}, {"cmd_MoveToParent", ID_FLOW_MOVE_TO_PARENT},
        {"cmd_ShowParentWindow", ID_FLOW_SHOW_PARENT}, {"cmd_Redraw", ID_FLOW_REDRAW},
        {"cmd_BackgroundColor", ID_FLOW_BACKGROUND_COLOR}, {"cmd_ImportImage", ID_FLOW_IMPORT_IMAGE},
        {"cmd_RemoveImage", ID_FLOW_REMOVE_IMAGE}, {"cmd_IconVisibility", ID_FLOW_ICON_VISIBILITY},
        {"cmd_ToolSelect", ID_FLOW_TOOL_SELECT}, {"cmd_ToolReservoir", ID_FLOW_TOOL_RESERVOIR},
        {"cmd_ToolFormula", ID_FLOW_TOOL_FORMULA}, {"cmd_ToolArc", ID_FLOW_TOOL_ARC},
        {"cmd_ToolFlow", ID_FLOW_TOOL_FLOW}, {"cmd_ToolSubmodel", ID_FLOW_TOOL_SUBMODEL},
        {"cmd_ToolText", ID_FLOW_TOOL_TEXT}, {"cmd_ArrangeFront", ID_FLOW_BRING_TO_FRONT},
        {"cmd_ArrangeBack", ID_FLOW_SEND_TO_BACK}, {"cmd_AlignLeft", ID_FLOW_ALIGN_LEFT},
        {"cmd_AlignRight", ID_FLOW_ALIGN_RIGHT}, {"cmd_AlignTop", ID_FLOW_ALIGN_TOP},
        {"cmd_AlignBottom", ID_FLOW_ALIGN_BOTTOM}, {"cmd_DistributeHorz", ID_FLOW_DISTRIBUTE_HORIZONTALLY},
        {"cmd_DistributeVert", ID_FLOW_DISTRIBUTE_VERTICALLY}, {"cmd_SnapToGrid", ID_FLOW_SNAP_TO_GRID},
    };
    return rows;
}
