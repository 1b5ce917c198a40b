// The pop-up menu: the player's full command menu, the invisible top-level
// menu zqMenu of rForm. Every surface that offers it prepares it when the
// right button goes down (rForm->zqMenu_Click()) and pops it up at the
// pointer when the button comes up (rForm->zqControlMenu()).
//
// The items live with rForm: unloading that form discards the recent-file
// items and the disc submenu's drive items loaded at run time, and the next
// use of the menu starts again from the design items.
#pragma once

#include "platform/forms/control_array.h"
#include "platform/forms/menu.h"

namespace tolvanix {

class RForm;

using platform::forms::ControlArray;
using Menu = platform::forms::Menu;

struct ZqMenu {
    explicit ZqMenu(RForm* form);
    ~ZqMenu();
    ZqMenu(const ZqMenu&) = delete;
    ZqMenu& operator=(const ZqMenu&) = delete;

  private:
    // Makes item 1 of an array of the submenu, in its place among the
    // items declared around it: hidden, caption " ".
    static bool DesignFirst(ControlArray<Menu>& array, Menu* parent, const char* name);

  public:
    Menu zqMenu;
    Menu OpenFile{&zqMenu, "OpenFile", QStringLiteral("打开文件(&O)... Ctrl + O")};
    Menu JG11{&zqMenu, "JG11", "-"};
    Menu OpenRecent{&zqMenu, "OpenRecent", QStringLiteral("播放历史(&R)")};
    ControlArray<Menu> MyRecentFile;
    bool designed1_ = DesignFirst(MyRecentFile, &OpenRecent, "MyRecentFile");
    Menu JG111{&OpenRecent, "JG111", "-"};
    Menu EmptyRecent{&OpenRecent, "EmptyRecent", QStringLiteral("清空播放历史")};
    Menu JG12{&zqMenu, "JG12", "-"};
    Menu OpenList{&zqMenu, "OpenList", QStringLiteral("打开列表(&U)    Ctrl + U")};
    Menu JG13{&zqMenu, "JG13", "-"};
    Menu OpenDisc{&zqMenu, "OpenDisc", QStringLiteral("播放光碟(&Q)")};
    // The disc submenu; its items, states and clicks are the disc
    // recognition's (UpdateOpenDiscMenu).
    ControlArray<Menu> MyDisc;
    bool designed2_ = DesignFirst(MyDisc, &OpenDisc, "MyDisc");
    Menu JG131{&OpenDisc, "JG131", "-"};
    Menu PlayAllFile{&OpenDisc, "PlayAllFile", QStringLiteral("播放所有(&F)")};
    Menu JG132{&OpenDisc, "JG132", "-"};
    ControlArray<Menu> MyDiscFile;
    bool designed3_ = DesignFirst(MyDiscFile, &OpenDisc, "MyDiscFile");
    Menu JG133{&OpenDisc, "JG133", "-"};
    ControlArray<Menu> MyMenuFile;
    bool designed4_ = DesignFirst(MyMenuFile, &OpenDisc, "MyMenuFile");
    Menu JG134{&OpenDisc, "JG134", "-"};
    Menu DVDMenuRoot{&OpenDisc, "DVDMenuRoot", QStringLiteral("目录菜单(&R)")};
    Menu DVDMenuTitle{&OpenDisc, "DVDMenuTitle", QStringLiteral("标题菜单(&T)")};
    Menu DVDMenuChapter{&OpenDisc, "DVDMenuChapter", QStringLiteral("章节菜单(&C)")};
    Menu DVDMenuSubTitle{&OpenDisc, "DVDMenuSubTitle", QStringLiteral("字幕菜单(&S)")};
    Menu DVDMenuAudio{&OpenDisc, "DVDMenuAudio", QStringLiteral("声音菜单(&A)")};
    Menu DVDMenuAngle{&OpenDisc, "DVDMenuAngle", QStringLiteral("角度菜单(&G)")};
    Menu JG14{&zqMenu, "JG14", "-"};
    Menu MediaAttrib{&zqMenu, "MediaAttrib", QStringLiteral("属性(&M)...     Ctrl + M")};
    Menu MediaInit{&zqMenu, "MediaInit", QStringLiteral("关闭(&I)        Ctrl + I")};
    Menu JG15{&zqMenu, "JG15", "-"};
    Menu MediaPlay{&zqMenu, "MediaPlay", QStringLiteral("播放(&P)        Ctrl + P")};
    Menu MediaGoto{&zqMenu, "MediaGoto", QStringLiteral("转到(&G)...     Ctrl + G")};
    Menu JG21{&zqMenu, "JG21", "-"};
    Menu MediaLoop{&zqMenu, "MediaLoop", QStringLiteral("循环播放(&D)    Ctrl + D")};
    Menu MediaPart{&zqMenu, "MediaPart", QStringLiteral("局部播放(&E)    Ctrl + E")};
    Menu MediaSetPart{&zqMenu, "MediaSetPart", QStringLiteral("设置局部(&L)... Ctrl + L")};
    Menu JG22{&zqMenu, "JG22", "-"};
    Menu MediaSpeed{&zqMenu, "MediaSpeed", QStringLiteral("播放速度(&S)")};
    Menu SpeedM3{&MediaSpeed, "SpeedM3", QStringLiteral("慢三(&2)    Ctrl + 2")};
    Menu SpeedM2{&MediaSpeed, "SpeedM2", QStringLiteral("慢二(&3)    Ctrl + 3")};
    Menu SpeedM1{&MediaSpeed, "SpeedM1", QStringLiteral("慢一(&4)    Ctrl + 4")};
    Menu SpeedMK{&MediaSpeed, "SpeedMK", QStringLiteral("正常(&5)    Ctrl + 5")};
    Menu SpeedK1{&MediaSpeed, "SpeedK1", QStringLiteral("快一(&6)    Ctrl + 6")};
    Menu SpeedK2{&MediaSpeed, "SpeedK2", QStringLiteral("快二(&7)    Ctrl + 7")};
    Menu SpeedK3{&MediaSpeed, "SpeedK3", QStringLiteral("快三(&8)    Ctrl + 8")};
    Menu JG23{&zqMenu, "JG23", "-"};
    Menu VideoFull{&zqMenu, "VideoFull", QStringLiteral("全屏显示(&F)    Ctrl + F")};
    Menu VideoHide{&zqMenu, "VideoHide", QStringLiteral("隐藏视频(&H)    Ctrl + H")};
    Menu VideoView{&zqMenu, "VideoView", QStringLiteral("分段预览(&W)    Ctrl + W")};
    Menu VideoBitmap{&zqMenu, "VideoBitmap", QStringLiteral("保存图像(&B)... Ctrl + B")};
    Menu JG31{&zqMenu, "JG31", "-"};
    Menu VideoTop{&zqMenu, "VideoTop", QStringLiteral("最前显示(&T)    Ctrl + T")};
    Menu JG32{&zqMenu, "JG32", "-"};
    Menu ChannelConv{&zqMenu, "ChannelConv", QStringLiteral("声道转换(&C)")};
    Menu ChannelStereo{&ChannelConv, "ChannelStereo", QStringLiteral("立体声(&V)    Alt + V")};
    Menu ChannelLeft{&ChannelConv, "ChannelLeft", QStringLiteral("左声道(&L)    Alt + L")};
    Menu ChannelRight{&ChannelConv, "ChannelRight", QStringLiteral("右声道(&R)    Alt + R")};
    Menu JG41{&zqMenu, "JG41", "-"};
    Menu VolumeCtl{&zqMenu, "VolumeCtl", QStringLiteral("音量控制(&V)")};
    Menu VolumeUp{&VolumeCtl, "VolumeUp", QStringLiteral("增大(&U)    Alt + U")};
    Menu VolumeDown{&VolumeCtl, "VolumeDown", QStringLiteral("减小(&D)    Alt + D")};
    Menu VolumeMute{&VolumeCtl, "VolumeMute", QStringLiteral("静音(&M)    Alt + M")};
    Menu JG42{&zqMenu, "JG42", "-"};
    Menu zqAdvanced{&zqMenu, "zqAdvanced", QStringLiteral("高级(&A)")};
    Menu zqSetup{&zqAdvanced, "zqSetup", QStringLiteral("基本设置(&S)...")};
    Menu zqConnect{&zqAdvanced, "zqConnect", QStringLiteral("关联文件(&C)...")};
    Menu zqExtend{&zqAdvanced, "zqExtend", QStringLiteral("扩展类型(&E)...")};
    Menu zqRegist{&zqAdvanced, "zqRegist", QStringLiteral("注册滤镜(&R)...")};
    Menu JG51{&zqMenu, "JG51", "-"};
    Menu zqAbout{&zqMenu, "zqAbout", QStringLiteral("关于(&J)...")};
    Menu zqHelp{&zqMenu, "zqHelp", QStringLiteral("帮助(&K)...")};
    Menu JG52{&zqMenu, "JG52", "-"};
    Menu zqUnload{&zqMenu, "zqUnload", QStringLiteral("退出(&X)        Alt + X")};
};

// Prepares the pop-up menu (zqMenu_Click): marks, enabled states, the play
// item's caption, the recent files and the disc submenu.
void PreparePopupMenu(ZqMenu& m);
// Fills the recent-file submenu from the main window's recent list.
void FillMyRecentFileMenu(ZqMenu& m);
// The recent-file submenu back to its design item, caption " ".
void InitMyRecentFileMenu(ZqMenu& m);

}  // namespace tolvanix
