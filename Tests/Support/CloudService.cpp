/*
 * Runs the local cloud service as a Python child process and gives tests its address and the
 * requests it received. The constructor settles the configuration; start() writes it to a file,
 * forks, and waits on a pipe until the child prints its port. Requests come back through a file
 * that the child writes and getRequests() reads. The client settings take the same secret that the
 * constructor puts into a configuration without one, so both sides agree.
 */
#include "Support/CloudService.h"

#include "Controller/CoreController.h"
#include "Firmware/CorvantaCloud.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

CloudService::CloudService(const juce::File& f, juce::var c, const juce::File& cert, const juce::File& k)
    : folder(f), config(std::move(c)), certificate(cert), key(k)
{
    folder.createDirectory();
    if (config.getDynamicObject() == nullptr)
        config = juce::var(new juce::DynamicObject());
    // A var holding an object shares it rather than copying it, so the secret also appears in the
    // configuration object the caller passed in.
    if (!config.hasProperty("clientSecret"))
        config.getDynamicObject()->setProperty("clientSecret", testSecret());
}

CloudService::~CloudService()
{
    // The check matters beyond tidiness: kill() with -1 would signal every process the user may
    // signal. Waiting afterwards reaps the child, so no zombie stays behind.
    if (pid > 0)
    {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    if (outputFd >= 0)
        ::close(outputFd);
}

bool CloudService::start()
{
    const auto configFile = folder.getChildFile("cloud-config.json");
    configFile.replaceWithText(juce::JSON::toString(config));
    // Requests of an earlier run in the same folder must not be counted as this one's.
    folder.getChildFile("requests.jsonl").deleteFile();

    std::vector<std::string> args = {
        "python3",
        "-I",
        STOMPDECK_SOURCE_DIR "/Tools/cloud-service/cloud-service.py",
        "--config",
        configFile.getFullPathName().toStdString(),
        "--record",
        folder.getChildFile("requests.jsonl").getFullPathName().toStdString(),
    };
    if (certificate != juce::File())
        for (const auto& extra : {std::string("--tls-cert"), certificate.getFullPathName().toStdString(),
                                  std::string("--tls-key"), key.getFullPathName().toStdString()})
            args.push_back(extra);
    // These pointers lead into the strings of args, which must not change from here on. The list
    // is finished before the fork, because the child of a threaded process may not allocate.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    pid = ::fork();
    if (pid == 0)
    {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlive a test run that died
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // With the parent's writing end closed, a child that dies ends the stream, so the read below
    // fails at once instead of waiting out the 20 seconds.
    outputFd = fds[0];
    if (pid < 0)
        return false;

    // The first line is "PORT <n>".
    std::string line;
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        // Waits in slices of 100 ms so that the deadline is looked at even when the child stays
        // silent.
        pollfd ready{outputFd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        char c = 0;
        if (::read(outputFd, &c, 1) != 1)
            return false;
        if (c == '\n')
            break;
        line += c;
    }
    if (line.rfind("PORT ", 0) != 0)
        return false;
    port = std::stoi(line.substr(5));
    return port > 0;
}

juce::String CloudService::getOrigin() const
{
    // The port is 0 until start() has succeeded, so an address taken earlier leads nowhere.
    return juce::String(certificate != juce::File() ? "https" : "http") +
           "://127.0.0.1:" + juce::String(port);
}

juce::String CloudService::getBaseUrl() const
{
    return getOrigin() + "/api/v2";
}

juce::Array<juce::var> CloudService::getRequests(const juce::String& target) const
{
    juce::Array<juce::var> requests;
    const auto text = folder.getChildFile("requests.jsonl").loadFileAsString();
    // A line still being written has no line feed yet.
    juce::StringArray lines;
    lines.addTokens(text.upToLastOccurrenceOf("\n", false, false), "\n", "");
    for (const auto& line : lines)
    {
        const auto request = juce::JSON::parse(line);
        // A line that does not parse gives no object and is left out. An empty target lets every
        // request through.
        if (request.isObject() && (target.isEmpty() || request["target"].toString() == target))
            requests.add(request);
    }
    return requests;
}

juce::String CloudService::testSecret()
{
    // The fixed seed makes the bytes the same on each call. 512 bytes give 1024 digits, and the
    // group size 0 below keeps spaces out of them.
    juce::Random random(20240611);
    juce::MemoryBlock bytes(512);
    random.fillBitsRandomly(bytes.getData(), bytes.getSize());
    return juce::String::toHexString(bytes.getData(), static_cast<int>(bytes.getSize()), 0);
}

CloudSettings CloudService::clientSettings(const juce::String& baseUrl)
{
    CloudSettings settings;
    settings.baseUrl = baseUrl;
    settings.clientSecret = testSecret();
    settings.makerUrl = makerUrl;
    return settings;
}

void CloudService::useControllerClientAt(const juce::String& baseUrl)
{
    CoreController::getInstance()->useCloud(
        std::make_unique<CorvantaCloud>(clientSettings(baseUrl), CorvantaCloud::RetryTiming{20, 200}));
}
