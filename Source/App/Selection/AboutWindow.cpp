#include "Selection/AboutWindow.h"

#include "Catalogue/StompdeckConstants.h"
#include "Controller/CoreController.h"
#include "Firmware/CloudSettings.h"
#include "Firmware/CorvantaCloud.h"
#include "Selection/UpdateApplicationWindow.h"
#include "Style/StompdeckLookAndFeel.h"

namespace Stompdeck
{
const juce::Colour DialogLookAndFeel::background(35, 35, 35);
const juce::Colour DialogLookAndFeel::buttonFill(255, 182, 8);
const juce::Colour DialogLookAndFeel::buttonFillActive(255, 169, 24);
const juce::Colour DialogLookAndFeel::buttonText(35, 31, 32);
const juce::Colour DialogLookAndFeel::titleBar(juce::Colours::black);
const juce::Colour DialogLookAndFeel::titleText(juce::Colours::white);
const juce::Colour DialogLookAndFeel::closeFill(255, 69, 0);
const juce::Colour DialogLookAndFeel::closeCross(juce::Colours::black);

void DialogLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool highlighted, bool down)
{
    g.setColour(highlighted || down ? buttonFillActive : buttonFill);
    g.fillRoundedRectangle(button.getLocalBounds().toFloat(), 4.0f);
}

void DialogLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto title = button.getTitle();
    g.setFont(juce::Font(14.0f));
    g.setColour(buttonText);
    g.drawText(title.isNotEmpty() ? title : button.getButtonText(), button.getLocalBounds(),
               juce::Justification::centred, true);
}

void DialogLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w,
                                                   int h, int titleSpaceX, int titleSpaceW,
                                                   const juce::Image*, bool)
{
    g.setColour(titleBar);
    g.fillRect(0, 0, w, h);
    g.setColour(titleText);
    g.setFont(juce::Font(0.6f * (float)h, juce::Font::bold));
    g.drawText(window.getName(), titleSpaceX, 0, titleSpaceW, h, juce::Justification::centredLeft, true);
}

juce::Button* DialogLookAndFeel::createDocumentWindowButton(int)
{
    return new CloseButton();
}

void DialogLookAndFeel::positionDocumentWindowButtons(juce::DocumentWindow& window, int, int, int, int,
                                                      juce::Button*, juce::Button*, juce::Button* close, bool)
{
    if (close != nullptr)
        close->setBounds(window.isFullScreen() ? -36 : 22, 9, 12, 12);
}

CloseButton::CloseButton() : juce::Button("closeButton") {}

void CloseButton::paintButton(juce::Graphics& g, bool highlighted, bool)
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    g.setColour(DialogLookAndFeel::closeFill);
    g.fillEllipse(0.0f, 0.0f, w, h);
    if (!highlighted)
        return;

    juce::Path cross;
    cross.addLineSegment({3.0f, 3.0f, w - 3.0f, h - 3.0f}, 1.0f);
    cross.addLineSegment({w - 3.0f, 3.0f, 3.0f, h - 3.0f}, 1.0f);
    g.setColour(DialogLookAndFeel::closeCross);
    g.fillPath(cross);
}

AboutComponent::AboutComponent() : AboutComponent(currentMakerSite()) {}

AboutComponent::AboutComponent(const juce::URL& makerSite) : link("About Us", makerSite.toString(true))
{
    const auto built = juce::Time::getCompilationDate();

    titleLabel.setFont(juce::Font(35.0f, juce::Font::bold));
    titleLabel.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(titleLabel);

    versionLabel.setText("v" + appVersion + "\nBuild date: " + formatBuildDate(built),
                         juce::dontSendNotification);
    versionLabel.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(versionLabel);

    copyrightLabel.setText(juce::String(juce::CharPointer_UTF8("Copyright \xc2\xa9 ")) +
                               juce::String(built.getYear()) + " Aldmere.",
                           juce::dontSendNotification);
    copyrightLabel.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(copyrightLabel);

    licenceLabel.setFont(juce::Font(13.0f));
    licenceLabel.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(licenceLabel);

    updateButton.onClick = [this]
    {
        // The application update dialog plugs in here.
        if (onCheckForUpdate)
            onCheckForUpdate();
    };
    addAndMakeVisible(updateButton);

    // The address would otherwise pop up as the tooltip.
    link.setTooltip({});
    // The framework's link blue is hard to read on the dark dialog; links elsewhere are amber.
    link.setColour(juce::HyperlinkButton::textColourId, StompdeckLookAndFeel::amber);
    // Shown only when its address may be opened.
    addChildComponent(link);
    link.setVisible(link.isLinkAllowed());
}

void AboutComponent::paint(juce::Graphics& g)
{
    g.fillAll(DialogLookAndFeel::background);
}

void AboutComponent::resized()
{
    auto area = getLocalBounds();
    const auto band = area.removeFromBottom(juce::jmin(40, area.getHeight()));
    link.setBounds(band.getX() + 200, band.getY(), juce::jmax(0, band.getWidth() - 400), 20);

    const auto width = (float)area.getWidth();
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.flexWrap = juce::FlexBox::Wrap::noWrap;
    column.alignContent = juce::FlexBox::AlignContent::center;
    column.alignItems = juce::FlexBox::AlignItems::center;
    column.justifyContent = juce::FlexBox::JustifyContent::center;
    column.items.add(juce::FlexItem(titleLabel).withWidth(width).withHeight(40.0f));
    column.items.add(juce::FlexItem(copyrightLabel).withWidth(width).withHeight(30.0f));
    column.items.add(juce::FlexItem(licenceLabel).withWidth(width).withHeight(20.0f));
    column.items.add(juce::FlexItem(versionLabel).withWidth(width).withHeight(40.0f));
    column.items.add(juce::FlexItem(updateButton)
                         .withWidth(160.0f)
                         .withHeight(30.0f)
                         .withMargin(juce::FlexItem::Margin(20.0f, 0.0f, 20.0f, 0.0f)));
    column.performLayout(area);
}

juce::String AboutComponent::formatBuildDate(juce::Time date)
{
    // The framework's month names go through the translation table.
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return juce::String(date.getDayOfMonth()) + " " + months[date.getMonth()] + " " +
           juce::String(date.getYear()).paddedLeft('0', 4);
}

juce::URL AboutComponent::currentMakerSite()
{
    if (const auto* cloud = CoreController::getInstance()->cloud())
        return juce::URL(cloud->getSettings().makerUrl);
    return juce::URL(CloudSettings::load().makerUrl);
}

DialogWindowBase::DialogWindowBase(const juce::String& title, juce::Component* content)
    : juce::DialogWindow(title, DialogLookAndFeel::background, true, true)
{
    setLookAndFeel(&lookAndFeel);
    setTitleBarButtonsRequired(juce::DocumentWindow::closeButton, true);
    setTitleBarHeight(30);
    setSize(500, 300);
    setResizable(false, false);
    setContentOwned(content, false);
    centreWithSize(getWidth(), getHeight());
    setVisible(true);
}

// Also deleted without a close (by the modal manager at shutdown); the look-and-feel member dies
// before the base class, so the window lets go of it here.
DialogWindowBase::~DialogWindowBase()
{
    setLookAndFeel(nullptr);
}

void DialogWindowBase::closeButtonPressed()
{
    if (closing)
        return;
    closing = true;

    aboutToClose();
    // Asked before hiding: hiding alone already ends a modal state.
    const bool modal = isCurrentlyModal(false);
    if (modal)
        exitModalState(0);
    setVisible(false);
    setLookAndFeel(nullptr);
    if (!modal)
        delete this;
}

bool DialogWindowBase::escapeKeyPressed()
{
    closeButtonPressed();
    return true;
}

namespace
{
AboutComponent* makeAbout()
{
    auto* about = new AboutComponent();
    about->onCheckForUpdate = [about]
    {
        UpdateApplicationWindow::open();
        // Last: closing the About window may delete this component and this function with it.
        if (auto* window = about->findParentComponentOfClass<juce::DialogWindow>())
            window->closeButtonPressed();
    };
    return about;
}
} // namespace

AboutWindow::AboutWindow() : DialogWindowBase("About", makeAbout()) {}

void AboutWindow::open()
{
    (new AboutWindow())->enterModalState(true, nullptr, true);
}
} // namespace Stompdeck
