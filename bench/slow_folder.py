#!/usr/bin/python3
"""A folder through FUSE that mirrors another and is slow where a network share or a USB stick
is: each fsync takes FSYNC seconds, each write WRITE seconds. For bench/slow_save.sh, and for the
end-to-end test of saving to a slow folder, which gives FSYNC as "wait:FOLDER": each fsync of a
file then makes FOLDER/waiting and waits until FOLDER/go is there.

Usage: slow_folder.py BACKING MOUNTPOINT FSYNC WRITE   (as root; stays in the foreground)
"""
import errno
import os
import sys
import time

try:
    from fusepy import FUSE, FuseOSError, Operations  # as Debian names it
except ImportError:
    from fuse import FUSE, FuseOSError, Operations


class SlowFolder(Operations):
    def __init__(self, root, fsync, write_seconds):
        self.root = root
        self.gate = fsync[len('wait:'):] if fsync.startswith('wait:') else None
        self.fsync_seconds = 0 if self.gate else float(fsync)
        self.write_seconds = write_seconds

    def _path(self, path):
        return os.path.join(self.root, path.lstrip('/'))

    def access(self, path, mode):
        if not os.access(self._path(path), mode):
            raise FuseOSError(errno.EACCES)

    def chmod(self, path, mode):
        os.chmod(self._path(path), mode)

    def chown(self, path, uid, gid):
        os.lchown(self._path(path), uid, gid)

    def getattr(self, path, fh=None):
        info = os.lstat(self._path(path))
        return {key: getattr(info, key) for key in (
            'st_atime', 'st_ctime', 'st_gid', 'st_mode', 'st_mtime', 'st_nlink', 'st_size',
            'st_uid', 'st_ino')}

    def readdir(self, path, fh):
        return ['.', '..'] + os.listdir(self._path(path))

    def readlink(self, path):
        return os.readlink(self._path(path))

    def mkdir(self, path, mode):
        os.mkdir(self._path(path), mode)

    def rmdir(self, path):
        os.rmdir(self._path(path))

    def unlink(self, path):
        os.unlink(self._path(path))

    def symlink(self, name, target):
        os.symlink(target, self._path(name))

    def link(self, target, name):
        os.link(self._path(name), self._path(target))

    def rename(self, old, new):
        os.rename(self._path(old), self._path(new))

    def utimens(self, path, times=None):
        os.utime(self._path(path), times)

    def statfs(self, path):
        info = os.statvfs(self._path(path))
        return {key: getattr(info, key) for key in (
            'f_bavail', 'f_bfree', 'f_blocks', 'f_bsize', 'f_favail', 'f_ffree', 'f_files',
            'f_flag', 'f_frsize', 'f_namemax')}

    def open(self, path, flags):
        return os.open(self._path(path), flags)

    def create(self, path, mode, fi=None):
        return os.open(self._path(path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)

    def read(self, path, length, offset, fh):
        return os.pread(fh, length, offset)

    def write(self, path, data, offset, fh):
        time.sleep(self.write_seconds)
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        os.truncate(self._path(path), length)

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        os.close(fh)

    def fsync(self, path, datasync, fh):
        if self.gate:
            open(os.path.join(self.gate, 'waiting'), 'w').close()
            while not os.path.exists(os.path.join(self.gate, 'go')):
                time.sleep(0.05)
        time.sleep(self.fsync_seconds)
        os.fsync(fh)

    def fsyncdir(self, path, datasync, fh):
        time.sleep(self.fsync_seconds)
        return 0


if __name__ == '__main__':
    backing, mountpoint, fsync_seconds, write_seconds = sys.argv[1:5]
    FUSE(SlowFolder(backing, fsync_seconds, float(write_seconds)), mountpoint,
         foreground=True, big_writes=True)
