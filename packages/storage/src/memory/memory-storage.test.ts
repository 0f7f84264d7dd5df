import { describeStorageContract } from '../../test/contract';
import { MemoryStorage } from './memory-storage';

describeStorageContract('MemoryStorage', {
  open: () => new MemoryStorage(),
  closedMessage: 'MemoryStorage fermé',
  queuedFinishAfterClose: true,
});
