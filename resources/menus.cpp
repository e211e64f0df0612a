// Menus and accelerators.
#include "platform/menu.h"
#include "resources/resources.h"

namespace {

void RegisterMenus() {
    // Until the full frame arrives, a small frame exercises the layer.
    RegisterMenuResource("DemoMenu", {
                                         {MF_POPUP,
                                          0,
                                          "&File",
                                          {
                                              {MF_STRING, 101, "&Open...\tF3", {}},
                                              {MF_SEPARATOR, 0, "", {}},
                                              {MF_STRING, 107, "E&xit", {}},
                                          }},
                                         {MF_POPUP,
                                          0,
                                          "&Options",
                                          {
                                              {MF_STRING, 1011, "Show Grids", {}},
                                              {MF_STRING | MF_GRAYED, 1013, "Perform Snap", {}},
                                          }},
                                         {MF_POPUP,
                                          0,
                                          "\b&Help",
                                          {
                                              {MF_STRING, 1035, "&Index\tF1", {}},
                                              {MF_STRING, 1034, "A&bout Quillmar...", {}},
                                          }},
                                     });
    RegisterAcceleratorResource("DemoAccelerators", {
                                                        {FVIRTKEY, VK_F1, 1035},
                                                        {FVIRTKEY, VK_F3, 101},
                                                    });
}

}  // namespace

void RegisterProgramResources() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    RegisterMenus();
}
