// A CUPS scheduler of the test's own: its configuration, spool, cache,
// state and logs in a temporary directory, listening on a unix socket there
// and nowhere else, with a PDF-writing queue (the cups-pdf backend). The
// machine's own print service and its configuration are never touched.
//
// cups-pdf reads its settings from a fixed place (/etc/cups/cups-pdf.conf)
// and writes each job to the output folder named there, by default in the
// job's user's home. The fixture finds the PDF a job made by the job's id in
// its name and removes only the files its own jobs made.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace printqueue {

// Generous, so that a slow or loaded machine makes the test slower, not red.
inline constexpr std::chrono::seconds kTimeout{120};

// What a command printed on its standard output and error, and how it ended.
struct CommandResult {
    bool ran = false;  // started and ended by itself within the time allowed
    int exitCode = -1;
    std::string output;
    std::string failure;  // why it did not run, when it did not
};

// Runs a program (found on PATH, never through a shell) with extra
// environment entries "NAME=value", waiting at most kTimeout.
CommandResult RunCommand(const std::vector<std::string>& args,
                         const std::vector<std::string>& extraEnv = {});

class PrivateCups {
  public:
    PrivateCups() = default;
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;
    // Stops the daemon, removes its directory and the PDFs its jobs made.
    ~PrivateCups();

    // Writes the configuration, starts cupsd and waits until it answers.
    // False with the reason, the daemon's log included, when it cannot.
    bool Start(std::string* why);

    // Adds an enabled cups-pdf queue that accepts jobs, made the default.
    bool AddPdfQueue(const std::string& name, std::string* why);

    // The socket; CUPS_SERVER set to it reaches this daemon.
    const std::string& Socket() const { return socket_; }

    // The id the daemon gives its first job: random per daemon, so that
    // the PDFs of two runs never share a name.
    int FirstJobId() const { return firstJobId_; }

    // Runs a CUPS client command (lp, lpstat, ...) against this daemon.
    CommandResult Client(const std::string& program, std::vector<std::string> args) const;

    // Waits until the job has ended and cups-pdf has written its PDF;
    // returns the PDF's path, or empty with the reason (logs included).
    std::string WaitForPdf(int jobId, std::string* why);

    // The daemon's and the backend's logs, for a failure message.
    std::string Logs() const;

  private:
    std::string dir_;
    std::string socket_;
    std::string queue_;
    std::string outDir_;
    std::vector<std::string> before_;  // the output folder's files before our jobs
    std::vector<std::string> made_;    // the PDFs our jobs made
    pid_t pid_ = -1;
    int firstJobId_ = 0;
};

}  // namespace printqueue
