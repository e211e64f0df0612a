// A fresh process state for every test of the shell: the harness, the
// program's resources and the program's own process-wide values.
#pragma once

#include <gtest/gtest.h>

#include "files/document_name.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "platform/harness/harness.h"
#include "platform/harness/harness_system.h"
#include "platform/system/help.h"
#include "platform/system/memory.h"
#include "resources/pictures.h"
#include "resources/resources.h"
#include "shell/entry.h"
#include "shell/init.h"
#include "state/app.h"
#include "view/view_transform.h"

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::Start();
        RegisterProgramResources();
        ResetProgramState();
        platform::test::ClearHelpCalls();
    }
    void TearDown() override {
        platform::test::ResetMemoryFaults();
        harness::Stop();
        FreeObjectBlocks();
        DeleteToolboxPictures();
        ResetProgramState();
    }

    static void ResetProgramState() {
        app = AppWindows{};
        view = ViewTransform{};
        objects = ObjectBufferState{};
        settings = DocumentSettings{};
        current = CurrentAttributes{};
        metrics = DeviceMetrics{};
        currentFileName.clear();
    }

    // Runs the whole program in test mode: its loop ends when nothing is
    // left to do.
    static int RunProgram(HINSTANCE previous = HINSTANCE()) {
        return QuillmarMain(HINSTANCE(1), previous, "", SW_SHOWNORMAL);
    }
};
