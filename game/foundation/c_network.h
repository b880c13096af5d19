#pragma once
// Reachability of the internet.

class CNetwork {
 public:
  CNetwork() = delete;

  // One blocking request for a well-known public page, through the platform (at most about two seconds
  // once the name is resolved): true when a reply starts to arrive, false on any failure.
  static bool HasInternet();
};
