#pragma once
// What the service link writes on the main window: the three status-bar panels and the link
// indicator (request sent, requests unanswered or service errors, answer received).

#include <QString>

namespace tavrel::console {

class StatusDisplay {
public:
    enum class Indicator { None, Send, ReSend, Recv };

    virtual ~StatusDisplay() = default;
    virtual QString panelText(int panel) const = 0; // panels 1 to 3
    virtual void setPanelText(int panel, const QString &text) = 0;
    virtual void showIndicator(Indicator indicator) = 0;
};

// Panel 1 while the link to the service counts as broken.
inline constexpr char LinkFailedText[] = "Communication with Tavrel Service Failed";

} // namespace tavrel::console
