/*
 * Builds the About dialog: labels, an update button and a link, and the window that holds them.
 * open creates the window, whose content comes from makeAbout, where the button is wired to open
 * the update dialog and then close this one. The link's address comes from the running cloud
 * client or else from loaded settings, and the link is shown only if it allows that address.
 * Positions are worked out in resized from the current bounds.
 */
#include "Selection/AboutWindow.h"

#include "Catalogue/StompdeckConstants.h"
#include "Controller/CoreController.h"
#include "Firmware/CloudSettings.h"
#include "Firmware/CorvantaCloud.h"
#include "Selection/UpdateApplicationWindow.h"
#include "Style/StompdeckLookAndFeel.h"

namespace Stompdeck
{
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

    // The sign is written as UTF-8 bytes and has to be declared as such, since the framework reads
    // a plain char literal as ASCII.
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
    // The link keeps 200 clear on both sides: a width of 600 gives it 200, and 400 or less leaves
    // it no width.
    link.setBounds(band.getX() + 200, band.getY(), juce::jmax(0, band.getWidth() - 400), 20);

    const auto width = (float)area.getWidth();
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.flexWrap = juce::FlexBox::Wrap::noWrap;
    column.alignContent = juce::FlexBox::AlignContent::center;
    column.alignItems = juce::FlexBox::AlignItems::center;
    // The items and the button's margins add up to 200, so in a height of 300 the 40 high band
    // leaves 260 and the column starts at 30.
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
    // Months count from 0, so they index the table directly; the year 987 becomes 0987.
    return juce::String(date.getDayOfMonth()) + " " + months[date.getMonth()] + " " +
           juce::String(date.getYear()).paddedLeft('0', 4);
}

juce::URL AboutComponent::currentMakerSite()
{
    if (const auto* cloud = CoreController::getInstance()->cloud())
        return juce::URL(cloud->getSettings().makerUrl);
    return juce::URL(CloudSettings::load().makerUrl);
}

namespace
{
AboutComponent* makeAbout()
{
    auto* about = new AboutComponent();
    // The function is held by the component it points to. The window is looked up at the click,
    // since the component has no parent yet here.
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

// Returns at once rather than waiting for the dialog to close; the pointer isn't kept, as the last
// argument leaves deletion to the modal manager.
void AboutWindow::open()
{
    (new AboutWindow())->enterModalState(true, nullptr, true);
}
} // namespace Stompdeck
