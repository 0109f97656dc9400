#pragma once

// The share screen. For now only what the launch needs of it: forgetting every stored login.
class ShareMainView
{
  public:
    // Deletes the video service's credentials file and the social network's stored token.
    static void logoutFromAllSites();
};
