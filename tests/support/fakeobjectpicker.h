#pragma once
// A stand-in for the MIB object pickers that the SNMP test editors launch: it records every
// launch with the slots it was handed and answers with what the test scripts (the slots as
// picked, or nothing for Cancel). Header-only.

#include "console/snmp_editors/objectpicker.h"

#include <QList>

#include <functional>

namespace tavrel::test {

class FakeObjectPicker {
public:
    // Called at each launch with the request; its result is the picker's answer. Unset: Cancel.
    std::function<std::optional<console::ObjectSlots>(const console::PickRequest &)> answer;
    QList<console::PickRequest> requests;

    // A factory the editors take; every picker it makes answers through this object.
    console::ObjectPickerFactory factory()
    {
        return [this](console::ConsoleContext &) { return std::make_unique<Launch>(*this); };
    }

private:
    class Launch final : public console::ObjectPicker {
    public:
        explicit Launch(FakeObjectPicker &owner) : m_owner(owner) {}
        std::optional<console::ObjectSlots> pickObjects(const console::PickRequest &request,
                                                        QWidget *) override
        {
            m_owner.requests.append(request);
            return m_owner.answer ? m_owner.answer(request) : std::nullopt;
        }

    private:
        FakeObjectPicker &m_owner;
    };
};

} // namespace tavrel::test
