// update FILE.syx [--all]: the UPDATE page's update, from a terminal.
#include "Cli/CliContext.h"
#include "Cli/ParallelUpdates.h"
#include "Cli/ProgressPrinter.h"

#include "Controller/CoreController.h"
#include "Firmware/FirmwareFileCheck.h"
#include "Protocol/MidiMessageBuild.h"

#include <iostream>

namespace Stompdeck::Cli
{
namespace
{
// Failed and otherVersion both end as Exit::failed (1), so a script that needs to tell them apart
// has to read the JSON's result or reason.
int statusOf(UpdateOutcome::Kind kind)
{
    switch (kind)
    {
    case UpdateOutcome::Kind::updated:
        return Exit::ok;
    case UpdateOutcome::Kind::noAnswer:
        return Exit::noAnswer;
    case UpdateOutcome::Kind::failed:
    case UpdateOutcome::Kind::otherVersion:
        break;
    }
    return Exit::failed;
}

// These words go into the JSON's "result" as well as the text report, so a change of wording here
// also reaches readers of the JSON.
juce::String kindName(UpdateOutcome::Kind kind)
{
    switch (kind)
    {
    case UpdateOutcome::Kind::updated:
        return "updated";
    case UpdateOutcome::Kind::noAnswer:
        return "no answer";
    case UpdateOutcome::Kind::otherVersion:
        return "other version";
    case UpdateOutcome::Kind::failed:
        break;
    }
    return "failed";
}

// For otherVersion the fixed word wins even when the outcome carries a reason of its own. For the
// other kinds an empty reason becomes "failed", so an error report has a reason in it whatever the
// kind.
juce::String reasonOf(const UpdateOutcome& outcome)
{
    if (outcome.kind == UpdateOutcome::Kind::otherVersion)
        return "other-version";
    return outcome.reason.isNotEmpty() ? outcome.reason : juce::String("failed");
}

juce::File firmwareFile(const Context& context)
{
    // The command word counts as words[0], so two words mean exactly one file. "update a.syx"
    // passes, while "update" and "update a.syx b.syx" are refused as bad usage.
    if (context.options.words.size() != 2)
        fail("update needs one FILE.syx (or --cloud)", Exit::usage);
    // getChildFile takes an absolute path as it is, so the argument may be absolute or relative to
    // the folder the command was started in.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(context.options.words[1]);
    if (!file.existsAsFile())
        fail(context.options.words[1] + ": no such file", Exit::badFile);
    return file;
}

// The model's own rule, as its UPDATE page follows it: some take firmware only from the cloud.
void refuseWithoutLocalUpdate(const Device& model)
{
    if (!model.localupdate)
        fail(model.devicename + " takes firmware only from the cloud service: use update --cloud",
             Exit::usage);
}

// The pedals to update, each checked against the image before anything is sent.
juce::Array<PortPair> targets(Context& context, const UpdateImage& image)
{
    const auto file = image.file();
    // Without --all there is a single pedal. Its model's rule is looked at before the image, so a
    // cloud-only model gets the hint to use --cloud rather than a complaint about the file.
    if (!context.options.all)
    {
        const auto pair = context.choosePedal();
        refuseWithoutLocalUpdate(*pair.model);
        const auto problem = image.check(makeDeviceConfigParams(*pair.model));
        if (problem != FirmwareFileProblem::none)
            fail(file.getFileName() + ": " + describeFirmwareFileProblem(problem, pair.model->devicename),
                 Exit::badFile);
        return {pair};
    }
    // --all takes its pedals from the file's model and --pedal names one, so the two together are
    // refused rather than one of them being dropped silently.
    if (context.options.pedal.isNotEmpty())
        fail("--all and --pedal do not go together", Exit::usage);
    // The image is first matched against the known models, plugged in or not. That separates a bad
    // file (Exit::badFile) from a good file with no pedal to take it (Exit::noSuchPedal).
    juce::Array<Device*> models;
    // Starts at the least telling answer and is replaced by a more specific one. If three models
    // answer otherModel, a format problem and otherModel, the format problem is reported; with
    // several specific ones the last is kept.
    auto problem = FirmwareFileProblem::otherModel;
    for (auto* device : context.devices)
    {
        const auto p = image.check(makeDeviceConfigParams(*device));
        if (p == FirmwareFileProblem::none)
            models.add(device);
        else if (p != FirmwareFileProblem::otherModel)
            problem = p;
    }
    // One matching model is enough to go on, whatever problem the others gave. The model name
    // passed on is empty because no single model can be blamed.
    if (models.isEmpty())
        fail(file.getFileName() + ": " +
                 (problem == FirmwareFileProblem::otherModel
                      ? juce::String("not firmware for any known model")
                      : describeFirmwareFileProblem(problem, {})),
             Exit::badFile);
    // The models are compared as pointers, so this works only while a pair's model points to the
    // same Device objects that context.devices lists.
    juce::Array<PortPair> found;
    for (const auto& pair : context.session().pairs())
        if (models.contains(pair.model))
            found.add(pair);
    // models[0] exists here because an empty list has already ended the command. When several
    // models accept the file, only the first is named.
    if (found.isEmpty())
        fail("no pedal of the file's model (" + models[0]->devicename + ") is plugged in", Exit::noSuchPedal);
    // The whole list is checked before it is returned, so one cloud-only pedal stops the command
    // before another pedal has been updated.
    for (const auto& pair : found)
        refuseWithoutLocalUpdate(*pair.model);
    return found;
}

// The pair of these ports as the port list has it now, if it is still there.
std::optional<PortPair> current(Context& context, const PortPair& pair)
{
    // Both ports have to match; the same input with another output is not taken for the same
    // pedal. The entry is returned as a copy, so it does not depend on the port list staying
    // unchanged.
    for (const auto& now : context.session().pairs())
        if (now.input.identifier == pair.input.identifier && now.output.identifier == pair.output.identifier)
            return now;
    return std::nullopt;
}

// Builds one pedal's entry of the report. Empty texts are written as null, so reason,
// versionBefore and versionAfter are present in each entry; message is added only when the pedal
// was not updated, and stage only when it is known.
juce::var resultJson(const PortPair& pair, const UpdateOutcome& outcome)
{
    auto json = Context::describe(pair);
    // The pointer leads into the object that json holds, so the properties set below are part of
    // what is returned. Context::describe has to give an object for this.
    auto* object = json.getDynamicObject();
    object->setProperty("result", kindName(outcome.kind));
    object->setProperty("reason", outcome.reason.isNotEmpty() ? juce::var(outcome.reason) : juce::var());
    object->setProperty("versionBefore",
                        outcome.versionBefore.isNotEmpty() ? juce::var(outcome.versionBefore) : juce::var());
    object->setProperty("versionAfter",
                        outcome.versionAfter.isNotEmpty() ? juce::var(outcome.versionAfter) : juce::var());
    object->setProperty("packets", outcome.packets);
    object->setProperty("total", outcome.total);
    // Rounded to milliseconds: 12.34567 becomes 12345.67, then 12346, then 12.346.
    object->setProperty("seconds", std::round(outcome.seconds * 1000.0) / 1000.0);
    object->setProperty("exitCode", statusOf(outcome.kind));
    object->setProperty("toldApart", outcome.toldApart);
    if (outcome.kind != UpdateOutcome::Kind::updated)
        object->setProperty("message", outcome.message);
    if (outcome.stage.isNotEmpty())
        object->setProperty("stage", outcome.stage);
    return json;
}

// Updates one pedal from an image already read. It opens the pedal itself, and runUpdate
// disconnects at the end, so a caller can go through several pedals in turn. An empty label means
// the image's own name is shown.
UpdateOutcome updateOne(Context& context, const PortPair& chosen, const UpdateImage& image,
                        const juce::String& label = {})
{
    // With several pedals the earlier updates take time, and the list made at the start may be out
    // of date. A pedal that has gone becomes a noAnswer outcome instead of ending the command, so
    // the others still get their turn.
    const auto pair = current(context, chosen);
    if (!pair.has_value())
    {
        UpdateOutcome outcome;
        outcome.kind = UpdateOutcome::Kind::noAnswer;
        outcome.message = "the pedal is no longer plugged in";
        return outcome;
    }
    // Opening comes before runUpdate, which expects a connected pedal and needs the version it had
    // until now.
    const auto before = context.open(*pair);
    auto& controller = context.session().controller;
    // A file says nothing of its version: only a pedal still on the one it had counts as not updated.
    return runUpdate(context, *pair, before, {}, label.isNotEmpty() ? label : image.name(),
                     [&]
                     {
                         // The model decides which kind of transfer is started. The lambda borrows
                         // pair, image and controller by reference, so it must not be kept beyond
                         // this runUpdate call.
                         if (pair->model->updatesWithoutReplies())
                             controller.startUpdateFirmwareWithNoReplyFromDevice(image);
                         else
                             controller.startUpdateFirmware(image);
                         return true;
                     });
}
} // namespace

// Turns the chosen pedals into jobs for parallel processes. One pedal without a lasting identity
// ends the command before a job has been handed out.
juce::Array<PedalJob> pedalJobs(Context& context, const juce::Array<PortPair>& pairs,
                                const juce::StringArray& words)
{
    juce::Array<PedalJob> jobs;
    for (const auto& pair : pairs)
    {
        // Its own process finds it again only by a place on the bus that nothing else has.
        if (!pair.identity.isLasting())
            fail("--jobs needs pedals told apart by their place on the USB bus: " + pair.input.name +
                     " has none",
                 Exit::usage);
        jobs.add({pair, jobArguments(context, pair, words)});
    }
    // The jobs run in processes of their own, so this process gives up its connection before
    // returning them.
    context.session().disconnect();
    return jobs;
}

// Runs one update on a pedal the caller has already opened, and leaves the session disconnected.
// An empty expected version means the new version is not known beforehand, as with a file; start
// is what sets the transfer going.
UpdateOutcome runUpdate(Context& context, const PortPair& pair, const juce::String& before,
                        const juce::String& expected, const juce::String& source,
                        const std::function<bool()>& start)
{
    auto& session = context.session();
    // The versions are set before the transfer starts, since the result is judged by them. For a
    // pedal in its boot loader the earlier version is left out, here and in the message below.
    session.controller.expectVersion(expected, pair.bootLoader ? juce::String() : before);
    said() << "Updating " << pair.input.name
           << (pair.bootLoader ? juce::String(" in its boot loader") : " from version " + before) << " with "
           << source << std::endl;
    detail() << "Pedal "
             << (pair.identity.isKnown() ? pair.identity.toString() : juce::String("without an id"))
             << " on input " << pair.input.identifier << ", output " << pair.output.identifier << std::endl;
    // Built before the update because the progress callback holds a reference to it, and it has to
    // outlive that call.
    ProgressPrinter printer(said(), context.environment.progressOnTerminal, pair.model->devicename,
                            context.options.verbose);
    auto outcome = session.update(start, [&](int sent, int total, double seconds)
                                  { printer.show(sent, total, seconds); });
    printer.finish();
    outcome.versionBefore = before;
    // Asked before the disconnect below, while the session still belongs to this update. False
    // makes reportUpdates add the note that the pedal could not be told apart.
    outcome.toldApart = !session.controller.wasFollowedByModelOnly();
    session.disconnect();
    return outcome;
}

// Prints one report for all outcomes and returns the command's exit status. Pedals that needed no
// update come in as skipped and appear under "upToDate", a key left out when there are none.
int reportUpdates(Context& context, const juce::Array<std::pair<PortPair, UpdateOutcome>>& outcomes,
                  const juce::Array<juce::var>& skipped, const juce::String& skippedText)
{
    int status = Exit::ok;
    juce::Array<juce::var> results;
    juce::String text;
    juce::String reason, message;
    for (const auto& [pair, outcome] : outcomes)
    {
        results.add(resultJson(pair, outcome));
        if (outcome.kind == UpdateOutcome::Kind::updated)
        {
            text << pair.input.name << ": updated to " << outcome.versionAfter << "\n";
            if (!outcome.toldApart)
                text << pair.input.name << ": " << CoreController::notToldApartText << "\n";
        }
        else
        {
            // The detailed message goes to the error stream at once; the text report keeps only
            // the short kind name, and the JSON carries the message itself.
            std::cerr << "stompdeck-cli: " << pair.input.name << ": " << outcome.message << std::endl;
            text << pair.input.name << ": " << kindName(outcome.kind) << "\n";
        }
        // The first pedal that was not updated sets status, reason and message together, so they
        // describe the same pedal. Outcomes updated, noAnswer, failed give exit status 4; the
        // third is still listed in the results.
        if (status == Exit::ok && statusOf(outcome.kind) != Exit::ok)
        {
            status = statusOf(outcome.kind);
            reason = reasonOf(outcome);
            message = pair.input.name + ": " + outcome.message;
        }
    }
    text << skippedText;
    juce::var result(new juce::DynamicObject());
    result.getDynamicObject()->setProperty("results", results);
    if (!skipped.isEmpty())
        result.getDynamicObject()->setProperty("upToDate", skipped);
    if (status != Exit::ok)
        result = withError(result, status, reason, message);
    printResult(context.options, result, text);
    return status;
}

// update --resume: the pedal in its boot loader, from the image kept for it.
int resumeCommand(Context& context)
{
    // Only the command word itself may be left, since the image comes from the store and not from
    // the command line.
    if (context.options.words.size() != 1)
        fail("update --resume takes no file: it uses the image kept for the pedal", Exit::usage);
    if (context.options.all || context.options.cloud)
        fail("--resume goes with neither --all nor --cloud", Exit::usage);
    const auto pair = context.choosePedal();
    // An update can be resumed only for a pedal still in its boot loader; one running normally
    // ends the command with Exit::notDone.
    if (!pair.bootLoader)
        fail(pair.input.name + " is not in its boot loader: there is no update to finish", Exit::notDone);
    // findKeptImage is given no pedal and goes by the session, so the pedal has to be opened
    // first.
    context.open(pair);
    KeptImage::Found found;
    // Only a found image goes on. A deleted one counts as a bad file and a missing one as not
    // done, so scripts can tell the two apart.
    switch (context.session().controller.findKeptImage(found))
    {
    case KeptImage::Look::found:
        break;
    case KeptImage::Look::deleted:
        fail("the image kept for " + pair.input.name +
                 " failed its check and was deleted; update it from a file",
             Exit::badFile);
    case KeptImage::Look::none:
        fail("no image is kept for " + pair.input.name + "; update it from a file", Exit::notDone);
    }
    // Disconnected before approval is asked for; updateOne opens the pedal again when the update
    // really starts.
    context.session().disconnect();
    if (!approveUpdates(context, {pair}, found.image, "the kept image (" + found.label + ")"))
        return Exit::ok;
    return reportUpdates(context, {{pair, updateOne(context, pair, UpdateImage::read(found.image),
                                                    "the kept image (" + found.label + ")")}});
}

int updateCommand(Context& context)
{
    // --resume is looked at before --cloud, so that both together reach resumeCommand, which
    // refuses the pair instead of ignoring one.
    if (context.options.resume)
        return resumeCommand(context);
    if (context.options.cloud)
        return cloudUpdateCommand(context);
    // Read once: every pedal is checked against, sent and keeps the same bytes.
    const auto file = firmwareFile(context);
    const auto image = UpdateImage::read(file);
    const auto pedals = targets(context, image);
    // Approval comes after the checks on file and pedals, and before the first byte is sent.
    if (!approveUpdates(context, pedals, file, file.getFileName()))
        return Exit::ok;
    // Each process gets the file's full path in place of the word typed, so it finds the file
    // whatever folder it runs in.
    if (context.options.jobs > 1)
        return runParallelUpdates(context, pedalJobs(context, pedals, {"update", file.getFullPathName()}));
    juce::Array<std::pair<PortPair, UpdateOutcome>> outcomes;
    // One after another over the one session. An unsuccessful outcome does not stop the loop; it
    // is kept for the report.
    for (const auto& pair : pedals)
        outcomes.add({pair, updateOne(context, pair, image)});
    return reportUpdates(context, outcomes);
}
} // namespace Stompdeck::Cli
