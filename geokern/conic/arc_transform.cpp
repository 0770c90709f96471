// Arc transformation.
