/*
 * Lets the page look for a newer release and install it, with the slow work on the pool and each
 * effect on the page brought back to the main thread. A check stores the release it finds in the
 * ResourceTable and answers with its handle; the install command takes that handle to find the
 * release again. Both commands share one UpdaterContext, whose ending flag tells running jobs to
 * give up. A handle therefore has to come from a check before an install can start.
 */
#include "lib/updater_facility.h"

#include <atomic>
#include <cstdlib>
#include <system_error>

namespace ombrail {

namespace {

// A release found by a check, held by its handle until the page releases it.
struct FoundUpdate {
  UpdateRelease release;
  // Read and written on the main thread only, so it needs no lock; the pool job reads just the
  // release.
  bool installing = false;
};

}  // namespace

// Shared by the facility and the jobs it started, so settings and flag stay readable after the
// facility is destroyed. The references are not owned: what they name must still exist whenever a
// job or a posted task uses them.
struct UpdaterContext {
  Bridge& bridge;
  ShellHost& host;
  BlockingPool& pool;
  ResourceTable& resources;
  UpdaterSettings settings;
  // Atomic because the facility's destructor sets it while pool threads read it.
  std::atomic<bool> ending{false};

  UpdateCancelled cancelled() {
    // The function holds a bare `this`, so whoever calls it must keep the context alive; both jobs
    // do so by capturing the shared pointer.
    return [this] { return ending.load(); };
  }
};

namespace {

nlohmann::json text_or_null(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

// Runs `job` on the pool; when no thread can take it, `dropped` answers.
void submit(UpdaterContext& context, std::function<void()> job, const std::function<void()>& dropped) {
  // Only std::system_error, which starting a thread can throw, is turned into an answer. Other
  // exceptions pass through to the caller.
  try {
    context.pool.submit(std::move(job));
  } catch (const std::system_error&) {
    dropped();
  }
}

}  // namespace

UpdaterSettings updater_settings(const AppConfig& config) {
  UpdaterSettings settings;
  settings.endpoint = std::string(config.updater_endpoint);
  settings.public_key = std::string(config.updater_pubkey);
  settings.current_version = std::string(config.version);
  settings.installer = std::string(config.updater_installer);
  const char* temporary = std::getenv("TMPDIR");
  // Only an absolute TMPDIR is used; when it is unset, empty or relative the folder is /tmp.
  settings.download_folder = temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp";
  return settings;
}

// Sets the flag without waiting for the jobs; each sees it the next time it calls its cancelled
// function.
UpdaterFacility::~UpdaterFacility() { context_->ending = true; }

UpdaterFacility::UpdaterFacility(Bridge& bridge, ShellHost& host, BlockingPool& pool, ResourceTable& resources,
                                 UpdaterSettings settings)
    : context_(std::make_shared<UpdaterContext>(bridge, host, pool, resources, std::move(settings))) {
  auto& context = context_;

  bridge.add_facility("plugin:updater|check", [context](const nlohmann::json&, GrantScope, Reply reply) {
    // The job and the fallback both need the reply, so they share one instead of each moving it
    // away.
    auto shared_reply = std::make_shared<Reply>(std::move(reply));
    submit(
        *context,
        [context, shared_reply] {
          auto found = check_for_update(context->settings, context->cancelled());
          // The handle table and the reply belong to the main thread, so the result is carried
          // there before either is touched.
          context->host.post_to_main([context, shared_reply, found = std::move(found)]() mutable {
            if (!found) return (*shared_reply)(CommandAnswer::error(std::move(found).error()));
            // The result has two layers: the outer one tells whether the check worked, the inner
            // one whether it found a newer release.
            if (!*found) return (*shared_reply)(CommandAnswer::success(nlohmann::json(nullptr)));
            const UpdateRelease& release = **found;
            nlohmann::ordered_json answer;
            answer["rid"] = context->resources.add(std::make_shared<FoundUpdate>(FoundUpdate{release}));
            answer["currentVersion"] = context->settings.current_version;
            answer["version"] = release.version;
            answer["notes"] = text_or_null(release.notes);
            answer["date"] = text_or_null(release.date);
            (*shared_reply)(CommandAnswer::success(answer));
          });
        },
        [shared_reply] { (*shared_reply)(CommandAnswer::error(task_interrupted())); });
  });

  bridge.add_facility("plugin:updater|download_and_install", [context](const nlohmann::json& args, GrantScope,
                                                                       Reply reply) {
    auto rid = rid_argument(args, "download_and_install");
    if (!rid) return reply(CommandAnswer::refusal(rid.error()));
    auto update = context->resources.get<FoundUpdate>(*rid);
    if (!update) return reply(CommandAnswer::refusal("invalid resource id " + std::to_string(*rid)));
    if (update->installing) return reply(CommandAnswer::refusal("this update is already being installed"));
    // Set before the job is submitted, so a second call with the same handle is refused until this
    // one ends.
    update->installing = true;

    // Progress goes to the page in order, through the main loop, before the answer.
    auto send = [context, id = *rid](const char* event, nlohmann::json data) {
      context->host.post_to_main([context, id, event, data = std::move(data)] {
        nlohmann::json payload{{"rid", id}, {"event", event}};
        // "Finished" passes null and so goes out without a "data" member.
        if (!data.is_null()) payload["data"] = data;
        context->bridge.emit(UPDATER_PROGRESS_EVENT, payload);
      });
    };
    UpdateProgress progress{
        [send](std::optional<std::uint64_t> length) {
          send("Started", {{"contentLength", length ? nlohmann::json(*length) : nlohmann::json(nullptr)}});
        },
        [send](std::size_t chunk) { send("Progress", {{"chunkLength", chunk}}); },
        [send] { send("Finished", nullptr); },
    };
    auto shared_reply = std::make_shared<Reply>(std::move(reply));
    submit(
        *context,
        [context, update, progress, shared_reply] {
          auto installed = download_and_install(context->settings, update->release, progress, context->cancelled());
          context->host.post_to_main([context, update, shared_reply, installed = std::move(installed)]() mutable {
            // Cleared on failure as well, so the page can try again with the same handle.
            update->installing = false;
            if (!installed) return (*shared_reply)(CommandAnswer::error(std::move(installed).error()));
            (*shared_reply)(CommandAnswer::success(nlohmann::json(nullptr)));
            // The program ends here and starts again as the installed version.
            context->host.request_restart();
          });
        },
        [update, shared_reply] {
          // No job took the work over, so the flag is taken back here, still within the page's
          // call.
          update->installing = false;
          (*shared_reply)(CommandAnswer::error(task_interrupted()));
        });
  });
}

}  // namespace ombrail
