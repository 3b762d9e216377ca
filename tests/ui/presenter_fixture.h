// The launcher document as the build generates it, loaded into a headless engine and handed to a window's
// presenters; for the tests of the status, installation, server-state and news presenters.
#pragma once

#include "tests/rml/engine_fixture.h"
#include "ui/window.h"
#include "ui/window_impl.h"

#include "rml/core/ComputedValues.h"
#include "rml/core/Element.h"

namespace presenter_test {

class PresenterTest : public engine_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        impl.document = load_launcher();
        ASSERT_NE(impl.document, nullptr);
        impl.context = context;
    }
    void TearDown() override {
        impl.document = nullptr;
        impl.context = nullptr;
        EngineTest::TearDown();
    }

    Rml::Element& at(const std::string& id) {
        Rml::Element* found = impl.element(id);
        if (!found)
            throw std::runtime_error("no element " + id);
        return *found;
    }
    // What the element shows, as the reader sees it.
    std::string shown(const std::string& id) { return engine_test::visible_text(at(id)); }
    // The resolved style after a style pass.
    const Rml::ComputedValues& style(const std::string& id) {
        context->Update();
        return at(id).GetComputedValues();
    }
    Rml::Display display(const std::string& id) { return style(id).display; }

    quorvel_ui::Window window{L"", true, L""};
    quorvel_ui::Window::Impl& impl = window.implementation();
};

} // namespace presenter_test
