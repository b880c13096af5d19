#pragma once
// The local check of the internet: one blocking request for a well-known public page.
namespace engine {

// At most about two seconds once the name is resolved: true when a reply starts to arrive, false on any
// failure.
bool ProbeWebPage();

}  // namespace engine
